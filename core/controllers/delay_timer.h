// The delay timer moved below the stores, which restart it too; controllers keep including it from here.
#pragma once

#include "core/app/delay_timer.h"
