#include "session/OutputPane.h"

OutputPane::~OutputPane() = default;
