// The question record belongs to the bank library, shared with the makers' bank tool and the
// content tests; this header keeps the app's modules including it from their own layer.
#pragma once

#include "bank/question.h"
