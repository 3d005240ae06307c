/*
 * Checks how Manager holds its services. Several threads asking at once for a service that does
 * not exist yet all get one shared instance, and that instance is also what the class's static
 * instance pointer holds. Creating an instance through the class fills Manager's slot, registering
 * null keeps the current occupant, and a removed InterfaceManager is replaced by a new one rather
 * than handed out again. AskAtOnce holds all threads on an atomic flag and releases them together,
 * so the first requests overlap as much as they can.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "jobs/JobManager.h"

namespace {

// Starts `count` threads that wait on one flag and then all call `ask` at
// once; returns what each got.
std::vector<void*> AskAtOnce(int count, const std::function<void*()>& ask)
{
    // Each thread spins on this flag, yielding, so no thread calls ask before all of them have
    // been started.
    std::atomic<bool> go{false};
    std::vector<void*> got(count, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        // i is captured by value. got is sized in advance, so each thread writes only its own
        // element and needs no lock.
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            got[i] = ask();
        });
    }
    go = true;
    for (auto& thread : threads)
        thread.join();
    return got;
}

// Pairs a service's Manager getter with the class's static instance pointer, as untyped pointers,
// so one loop can compare them for every service.
struct ServiceCase {
    const char* name;
    std::function<void*()> get;
    std::function<void*()> classPointer;
};

const std::vector<ServiceCase>& ServiceCases()
{
    static const std::vector<ServiceCase> cases = {
        {"BackupEngine", [] { return static_cast<void*>(Manager::Instance()->GetBackupEngine()); },
         [] { return static_cast<void*>(BackupEngine::instance); }},
        {"ConfigManager", [] { return static_cast<void*>(Manager::Instance()->GetConfigManager()); },
         [] { return static_cast<void*>(ConfigManager::instance); }},
        {"InterfaceManager",
         [] { return static_cast<void*>(Manager::Instance()->GetInterfaceManager()); },
         [] { return static_cast<void*>(InterfaceManager::instance); }},
        {"JobManager", [] { return static_cast<void*>(Manager::Instance()->GetJobManager()); },
         [] { return static_cast<void*>(JobManager::instance); }},
        {"Logger", [] { return static_cast<void*>(Manager::Instance()->GetLogger()); },
         [] { return static_cast<void*>(Logger::instance); }},
    };
    return cases;
}

}  // namespace

// Every test starts with no service made (support/FreshProcess.h), so each
// is missing here.
TEST(ManagerTest, ThreadsAskingForAMissingServiceAtOnceGetOneInstance)
{
    // Manager::Instance itself is also asked for at once; this compares only the first answer with
    // a later call.
    EXPECT_EQ(AskAtOnce(8, [] { return static_cast<void*>(Manager::Instance()); })
                  .front(),
              Manager::Instance());
    for (const ServiceCase& service : ServiceCases()) {
        SCOPED_TRACE(service.name);
        const std::vector<void*> got = AskAtOnce(16, service.get);
        ASSERT_NE(got.front(), nullptr);
        for (void* each : got)
            EXPECT_EQ(each, got.front());
        // The instance reached through Manager must be the one the class points to, and a later
        // request must return it again.
        EXPECT_EQ(service.classPointer(), got.front());
        EXPECT_EQ(service.get(), got.front());
    }
}

TEST(ManagerTest, ServiceInstanceOperationsRegisterInTheSlot)
{
    JobManager* jobs = JobManager::Instance();
    EXPECT_EQ(Manager::Instance()->GetJobManager(), jobs);
    InterfaceManager* ui = InterfaceManager::Instance();
    EXPECT_EQ(Manager::Instance()->GetInterfaceManager(), ui);
}

TEST(ManagerTest, RegisteringAnEmptyPointerKeepsTheSlot)
{
    Logger* logger = Manager::Instance()->GetLogger();
    // Registering null leaves the logger already in the slot in place.
    Manager::Instance()->AddLogger(nullptr);
    EXPECT_EQ(Manager::Instance()->GetLogger(), logger);
}

TEST(ManagerTest, RemovedInterfaceManagerIsNeverHandedOutAgain)
{
    // Registered afresh: a test run before in the same process may have
    // removed the one made on request.
    Manager::Instance()->AddInterfaceManager(new InterfaceManager);
    InterfaceManager* first = Manager::Instance()->GetInterfaceManager();
    // Removal hands the object back to the caller and clears the class pointer as well.
    EXPECT_EQ(Manager::Instance()->RemoveInterfaceManager(), first);
    EXPECT_EQ(InterfaceManager::instance, nullptr);

    // The object stays alive until the test ends, so a fresh one cannot
    // share its address by accident.
    InterfaceManager* second = Manager::Instance()->GetInterfaceManager();
    EXPECT_NE(second, first);
    EXPECT_EQ(InterfaceManager::instance, second);
    delete first;
}
