#pragma once
// The summary index lives with the sample store (la/store/LaSummaryLevels.h).
#include "la/store/LaSummaryLevels.h"
