// The rule that picks the game's folder, apart from the process's own
// working folder and program path so that the tests can give it theirs.
#pragma once

#include <string>

namespace kitimpl {

// The folder named game beside the program at `program` (an absolute path
// with links resolved); "" when the program's path is unknown ("").
std::string GameFolderBeside(const std::string& program);

// `current` when it holds the game's files (image/ and sound/ folders,
// links to folders included), else `beside` when that does; "" when
// neither does.
std::string ChooseGameFolder(const std::string& current, const std::string& beside);

}  // namespace kitimpl
