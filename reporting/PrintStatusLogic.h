#pragma once
// The controller of the PrintStatus window: it draws the outline and effect that the balloon logic computes.
#include "platform/ui/BalloonOutline.h"
