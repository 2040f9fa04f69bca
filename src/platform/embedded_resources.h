#pragma once

#include "platform/resources.h"

namespace quenby {

// The resources compiled into the programs (generated at build time).
const ResourceTable& embeddedResources();

}  // namespace quenby
