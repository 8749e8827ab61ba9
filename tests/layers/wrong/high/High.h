// Links low and side, names no folder for side's header, so uses nothing of side by name.
#pragma once
#include "low/Low.h"
#include "Side.h"
