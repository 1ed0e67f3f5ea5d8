#pragma once
// The stand-ins' recycled blocks (common/block_shelf.h), as the bridge names them.

#include "block_shelf.h"

namespace interop {
namespace bridge {

using standin::BlockShelf;
using standin::RecycledAllocator;

}  // namespace bridge
}  // namespace interop
