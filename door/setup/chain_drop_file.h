#pragma once
// The reader of CHAIN.TXT, WWIV's own drop file: one field a line, LF ended, in WWIV's order (the
// caller's number, alias, real name, ... the security level on line 11, ANSI on 14, a remote call
// on 15, the seconds left on 16, the caller's speed on 20 and the port on 21). It gives no node
// number: `--node N` names the node.
namespace reeltrove {

void ReadChainTxt();  // CHAIN.TXT, WWIV

}  // namespace reeltrove
