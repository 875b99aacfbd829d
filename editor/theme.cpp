#include "editor/theme.h"
