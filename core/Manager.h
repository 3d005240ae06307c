#pragma once

#include <mutex>

class BackupEngine;
class QuorvelApp;
class ConfigManager;
class InterfaceManager;
class JobManager;
class Logger;

// The process-wide registry of the program's services. Each service is
// created the first time it is asked for and lives until the process ends,
// but for the InterfaceManager, which the main window removes when it goes.
// The registry never deletes a service.
class Manager {
public:
    static Manager* Instance();

    void AddBackupEngine(BackupEngine* engine);
    void AddApp(QuorvelApp* app);
    void AddConfigManager(ConfigManager* config);
    // Also makes `ui` the class-wide instance.
    void AddInterfaceManager(InterfaceManager* ui);
    void AddJobManager(JobManager* jobs);
    void AddLogger(Logger* logger);

    BackupEngine* GetBackupEngine();
    ConfigManager* GetConfigManager();
    InterfaceManager* GetInterfaceManager();
    JobManager* GetJobManager();
    Logger* GetLogger();

    // Empties the InterfaceManager's slot and class-wide pointer together and
    // hands the object to the caller (the main window), which deletes it.
    // From then on none is made on request: GetInterfaceManager and
    // InterfaceManager::Instance answer nullptr, so that a call arriving
    // late at shut-down reaches nothing. Only an explicit
    // AddInterfaceManager puts one in place again.
    InterfaceManager* RemoveInterfaceManager();

    // Back to the registry of a new process: every slot empty, each service
    // made again on its next request, the InterfaceManager too. Nothing is
    // deleted (a thread may still hold a service); the InterfaceManager in
    // place is handed to the caller. For tests that run one after another
    // in one process.
    InterfaceManager* ForgetServices();

    // Held while a service is looked up or created; recursive, so that a
    // service's own Instance() can register itself under the same hold.
    std::recursive_mutex& Mutex() { return mutex; }

private:
    Manager() = default;

    template <class Service>
    Service* Obtain(Service*& slot);
    template <class Service>
    void Register(Service*& slot, Service* service);

    BackupEngine* backupEngine = nullptr;
    QuorvelApp* app = nullptr;
    ConfigManager* configManager = nullptr;
    InterfaceManager* interfaceManager = nullptr;
    bool interfaceManagerRemoved = false;
    JobManager* jobManager = nullptr;
    Logger* logger = nullptr;
    std::recursive_mutex mutex;
};

// The logger, the job collection and the settings of the registry, for
// the many places that reach them.
Logger& TheLogger();
JobManager& TheJobManager();
ConfigManager& TheConfig();
