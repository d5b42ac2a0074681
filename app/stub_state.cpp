/*
 * Gives the header's extern variables their one definition, zeroed at start.
 */
#include "app/stub_state.h"

namespace sfx {

HINSTANCE StubInstance;
StubOptions Options;
int StubArgc;
char** StubArgv;

}  // namespace sfx
