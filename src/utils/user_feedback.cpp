#include "utils/user_feedback.h"
