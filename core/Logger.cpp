#include "core/Logger.h"

Logger* Logger::instance = nullptr;
