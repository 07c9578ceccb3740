// The kinds of sliding popup panel; a forced hide or show acts on every panel of one kind.
#pragma once

namespace vask {

enum class PopupType : int { Main = 0, Static = 1, Battle = 2 };

}  // namespace vask
