#include "file_decision.h"

#include <gtest/gtest.h>

namespace {}  // namespace
