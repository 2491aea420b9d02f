/*
 * Registers every media class id with the creator at the same index and always returns true.
 */
#include "oz/media/classes.h"

#include "class_table.h"

namespace oz::media {

bool RegisterMediaClasses()
{
    for (size_t i = 0; i < kMediaClassCount; ++i) com::RegisterClassCreator(*kMediaClassIds[i], kMediaClassCreators[i]);
    return true;
}

}  // namespace oz::media
