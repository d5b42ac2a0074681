// The portable test support (sfx_test_support), all of it: scratch folders,
// file helpers and the tree lister, test data, build paths, the installer
// and record builder, the record locator, the in-memory ZIP writer and the
// table of peer-written archives.
#pragma once

#include "support/build_paths.h"
#include "support/fake_stub.h"
#include "support/files.h"
#include "support/installer_builder.h"
#include "support/peer_archives.h"
#include "support/record_locator.h"
#include "support/scratch_dir.h"
#include "support/test_data.h"
#include "support/zip_builder.h"
