/*
 * The one definition of the archive's sixteen signature bytes.
 */
#include "package/ArchiveFormat.h"

namespace quill {

const unsigned char ArchiveSignature[16] = {15,  '2', '4', '6', '-', '1', '4', '7',
                                            '-', '3', '4', '7', '-', '9', '7', '2'};

}  // namespace quill
