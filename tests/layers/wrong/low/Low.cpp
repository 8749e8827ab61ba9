// The lowest folder reaches up into the highest.
#include "high/High.h"
