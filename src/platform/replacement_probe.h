// Whether a destination can be replaced, asked before the work that would go into it: a run finds
// out that its loop has nowhere to go before it mixes, not after.
#ifndef LOOPMIX_PLATFORM_REPLACEMENT_PROBE_H_
#define LOOPMIX_PLATFORM_REPLACEMENT_PROBE_H_

#include <string_view>

namespace platform {

// Whether createReplacement(path) can replace path now. It asks by doing just that, and dropping
// the replacement unwritten: its temporary file is made beside path and removed again at once, and
// an earlier file at path is untouched. So the answer follows the rules of the replacement itself
// (replacement_file.h), and the two never disagree about a file that stays as it is meanwhile.
// Where the replacement would write in place (a device, a FIFO) nothing is opened: an open and a
// close would already be a write for whoever reads there (a FIFO's reader would see its end);
// whether the user may write it is all that is asked. On Windows a new name is also given to the
// system once, to be created and deleted on the spot, since the temporary file's name, being cut
// to fit, does not show that the system takes the name itself (a last part too long for the file
// system). False when path cannot be replaced.
bool replacementPossible(std::string_view path);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_REPLACEMENT_PROBE_H_
