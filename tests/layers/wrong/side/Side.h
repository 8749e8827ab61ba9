// Includes from a folder below it that it does not link.
#pragma once
#include "low/Low.h"
