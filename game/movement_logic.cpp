#include "movement_logic.h"
