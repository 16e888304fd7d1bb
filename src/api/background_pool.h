#pragma once

class QThreadPool;

namespace api {

// Threads for the long work done on what the back end sent (parsing large answers, decoding a
// category's items): they run only when the UI thread does not want the processor, so that on a
// busy machine it is their time that is taken, not the screen's.
QThreadPool& backgroundPool();

} // namespace api
