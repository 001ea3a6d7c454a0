// KeyWaiting beyond its quick answer: the count of empty polls in a row,
// which makes the spin wait points, and the next grant of quick polls (the
// grants themselves are inline in graph_state.h, as every operation makes
// one).
#include "window/graph_key_polls.h"

#include "window/graph_state.h"
#include "window/graph_trace.h"

KeyPolls keyPolls;

bool KeyWaitingSlowly(KeyPoll poll) {
  Start();
  KeyPolls& p = keyPolls;
  // The quick polls made since the last grant were empty polls too.
  p.polls += p.pollsGranted - p.pollsLeft;
  p.idlePolls += p.idlePollsGranted - p.idlePollsLeft;
  p.pollsGranted = p.pollsLeft = p.idlePollsGranted = p.idlePollsLeft = 0;
  ReleasePages();
  bool waiting = gw.open && !gw.shared.keys.Empty();
  if (gw.open && !waiting) {
    ++p.polls;
    p.idlePolls = poll == KeyPoll::kIdle ? p.idlePolls + 1 : 0;
    if (p.polls >= kPollsToWaitPoint || p.idlePolls >= kIdlePollsToWaitPoint) {
      FlushTrace();
      const long more = gw.platform->SpinWaitPoint(gw.spinAgain);
      gw.spinAgain = more > 0;
      p.polls = more > 0 ? kPollsToWaitPoint - more : 0;
      p.idlePolls = more > 0 ? kIdlePollsToWaitPoint - more : 0;
      waiting = !gw.shared.keys.Empty();
    }
  }
  Trace("KeyWaiting").Result(waiting);
  if (gw.open && !gw.trace && !waiting) GrantQuickPolls(p.polls, p.idlePolls);
  return waiting;
}
