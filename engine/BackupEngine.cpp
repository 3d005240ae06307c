#include "engine/BackupEngine.h"

BackupEngine* BackupEngine::instance = nullptr;
