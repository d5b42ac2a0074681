#include "pack/write/compress_pool.h"
