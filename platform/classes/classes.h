// The whole class-library core in one include.
#pragma once

#include "platform/classes/events.h"
#include "platform/classes/filer.h"
#include "platform/classes/inifiles.h"
#include "platform/classes/lists.h"
#include "platform/classes/messages.h"
#include "platform/classes/object.h"
#include "platform/classes/persistent.h"
#include "platform/classes/streams.h"
#include "platform/classes/sysutils.h"
#include "platform/classes/typinfo.h"
#include "platform/classes/variant.h"
