// Out-of-line destructors keep one type identity per exception class in the process.
#include "zibexceptions.h"

Exception::~Exception() = default;
EDatabaseError::~EDatabaseError() = default;
EConvertError::~EConvertError() = default;
EOSError::~EOSError() = default;
EStringListError::~EStringListError() = default;
