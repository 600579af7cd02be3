#pragma once
// Hands the release of large media containers (stream records, temporary
// files) to the program's background job runner, so that closing the media
// export never stalls the window.
//
// Until the runner of the Ethernet report is in the tree the job runs at once
// on the calling thread, which is what the runner itself does once the
// program has begun to shut down.

#include <functional>
#include <utility>

inline void mediaRunInBackground(std::function<void()> job)
{
    if (job)
        job();
}
