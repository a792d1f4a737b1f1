#pragma once
// The era date box moved to platform/ui, where every folder reaches it.
#include "platform/ui/EraDateEdit.h"
