#include "jobs/JobManager.h"

#include <mutex>

#include "core/Manager.h"

JobManager* JobManager::instance = nullptr;

JobManager* JobManager::Instance()
{
    Manager* registry = Manager::Instance();
    std::lock_guard<std::recursive_mutex> lock(registry->Mutex());
    if (!instance) {
        instance = new JobManager;
        registry->AddJobManager(instance);
    }
    return instance;
}
