#include "save_file.h"
