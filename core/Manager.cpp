/*
 * Holds one pointer slot per service, under a recursive lock. Register fills a slot with an object
 * it is given and ignores null. Obtain makes the service with new when the slot and the class's
 * instance pointer are both empty, and sets both. The InterfaceManager has its own add, get and
 * remove, with a flag that stops a removed one from being made again. ForgetServices empties every
 * slot and every instance pointer together.
 */
#include "core/Manager.h"

#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "engine/BackupEngine.h"
#include "jobs/JobManager.h"

Manager* Manager::Instance()
{
    // A function-local static is initialised once, even when first reached from several threads.
    // It is never deleted, so calls made late at exit still find it.
    static Manager* const registry = new Manager;
    return registry;
}

template <class Service>
void Manager::Register(Service*& slot, Service* service)
{
    if (!service)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    slot = service;
}

template <class Service>
Service* Manager::Obtain(Service*& slot)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!slot && !Service::instance) {
        // Made with new and never deleted; the slot and the class pointer are set under the same
        // hold.
        Service::instance = new Service;
        slot = Service::instance;
    }
    return slot;
}

void Manager::AddBackupEngine(BackupEngine* engine)
{
    Register(backupEngine, engine);
}

void Manager::AddApp(QuorvelApp* application)
{
    Register(app, application);
}

void Manager::AddConfigManager(ConfigManager* config)
{
    Register(configManager, config);
}

void Manager::AddInterfaceManager(InterfaceManager* ui)
{
    if (!ui)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    interfaceManager = ui;
    InterfaceManager::instance = ui;
    interfaceManagerRemoved = false;
}

void Manager::AddJobManager(JobManager* jobs)
{
    Register(jobManager, jobs);
}

void Manager::AddLogger(Logger* log)
{
    Register(logger, log);
}

BackupEngine* Manager::GetBackupEngine()
{
    return Obtain(backupEngine);
}

ConfigManager* Manager::GetConfigManager()
{
    return Obtain(configManager);
}

InterfaceManager* Manager::GetInterfaceManager()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The flag stays set until AddInterfaceManager or ForgetServices clears it, so no manager is
    // made in the meantime.
    if (interfaceManagerRemoved)
        return nullptr;
    // Obtain locks the same recursive mutex again, which this thread already holds.
    return Obtain(interfaceManager);
}

JobManager* Manager::GetJobManager()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The job collection is not made through Obtain: its own Instance() is asked, which may
    // register itself under this same hold.
    return jobManager ? jobManager : JobManager::Instance();
}

Logger* Manager::GetLogger()
{
    return Obtain(logger);
}

InterfaceManager* Manager::RemoveInterfaceManager()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    InterfaceManager* removed = interfaceManager;
    interfaceManager = nullptr;
    InterfaceManager::instance = nullptr;
    interfaceManagerRemoved = true;
    return removed;
}

InterfaceManager* Manager::ForgetServices()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    InterfaceManager* forgotten = interfaceManager;
    backupEngine = nullptr;
    BackupEngine::instance = nullptr;
    configManager = nullptr;
    ConfigManager::instance = nullptr;
    interfaceManager = nullptr;
    InterfaceManager::instance = nullptr;
    // The removed flag is cleared too, so the next GetInterfaceManager makes a new manager.
    interfaceManagerRemoved = false;
    jobManager = nullptr;
    JobManager::instance = nullptr;
    logger = nullptr;
    Logger::instance = nullptr;
    return forgotten;
}

ConfigManager& TheConfig()
{
    // Each of these asks the registry on every call, so after ForgetServices they reach the newly
    // made service.
    return *Manager::Instance()->GetConfigManager();
}

Logger& TheLogger()
{
    return *Manager::Instance()->GetLogger();
}

JobManager& TheJobManager()
{
    return *Manager::Instance()->GetJobManager();
}
