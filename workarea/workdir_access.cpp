#include "workarea/workdir_access.h"

namespace sfx {

namespace {

constexpr uint8_t kAllowAce = 0x00;           // ACCESS_ALLOWED_ACE_TYPE
constexpr uint8_t kInheritToAll = 0x01 | 0x02;  // OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE

}  // namespace

// Laid out by hand so that the stub needs no SDDL parser: header (20 bytes),
// access list header (8), then three allow entries of mask FILE_ALL_ACCESS
// (0x001F01FF), each followed by its SID.
const uint8_t kWorkDirDescriptor[kWorkDirDescriptorSize] = {
    // Revision 1; control SE_SELF_RELATIVE | SE_DACL_PROTECTED | SE_DACL_PRESENT;
    // no owner, group or system list; the access list at offset 20.
    0x01, 0x00, 0x04, 0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0,
    // ACL revision 2, size 72, three entries.
    0x02, 0x00, 72, 0, 3, 0, 0, 0,
    // SYSTEM, S-1-5-18.
    kAllowAce, kInheritToAll, 20, 0, 0xFF, 0x01, 0x1F, 0x00,
    0x01, 0x01, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0,
    // Administrators, S-1-5-32-544.
    kAllowAce, kInheritToAll, 24, 0, 0xFF, 0x01, 0x1F, 0x00,
    0x01, 0x02, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0,
    // Owner rights, S-1-3-4: the owner of the folder, and of each file
    // inside, is the user that created it.
    kAllowAce, kInheritToAll, 20, 0, 0xFF, 0x01, 0x1F, 0x00,
    0x01, 0x01, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0,
};

const char* FirstWorkDirBase(bool runsAsSystem, const char* systemTemp, const char* temp) {
    if (runsAsSystem && systemTemp != nullptr && systemTemp[0] != '\0') return systemTemp;
    return temp;
}

}  // namespace sfx
