// corvale-seal's operator-key commands: making a key pair, signing a sealed
// envelope with it, and printing the .reg file that pins a site's key on
// client machines. Kept apart from the sealing commands of corvale_seal.cpp.
#ifndef CORVALE_TOOLS_SEAL_OPERATOR_COMMANDS_H
#define CORVALE_TOOLS_SEAL_OPERATOR_COMMANDS_H

namespace corvale_seal {

extern const char kOperatorUsage[];

// True when the command line asks for one of the operator commands
// (--genkey, --public-key, --sign-key, --pin-reg).
bool IsOperatorCommand(int argc, char** argv);

// Runs it; the exit status of corvale-seal (0 done, 1 bad command line,
// 2 a file could not be read or written, 3 the work failed).
int RunOperatorCommand(int argc, char** argv);

}  // namespace corvale_seal

#endif
