#include "display_result.h"
