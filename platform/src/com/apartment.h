// The calling thread's use of the runtime.
#pragma once

namespace zib::com {

// True between the thread's first CoInitialize(Ex) and its last CoUninitialize.
bool ThreadInitialized();

}  // namespace zib::com
