// The libsndfile side of the peers when libsndfile is not there: the tests that need it skip.
#include "support/sound_peers.h"

namespace test_support {

bool libsndfileAvailable() { return false; }

PeerSound decodeWithLibsndfile(const std::string&) { return PeerSound{}; }

PeerInstrument instrumentWithLibsndfile(const std::string&) { return PeerInstrument{}; }

}  // namespace test_support
