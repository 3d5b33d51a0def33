#pragma once

// What TwinCount hands the framework of its own: its name, its built-in files and its icon.

#include "TApplication.h"

TProgramInfo ProgramInfo();
