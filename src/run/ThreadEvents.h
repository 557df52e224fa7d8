#pragma once

// Identifiers of the thread events a run on the worker thread queues to the main window, all of
// type wxEVT_THREAD.
enum RunThreadEventId : int {
    ID_THREAD_PROGRESS = 6009,  // int: progress value (first: the scaled total); string: file name
    ID_THREAD_HIT_LINE = 6010,  // string: hit row; payload: CContextHitInfo*, owned by the receiver
    ID_THREAD_LINE = 6011,      // int: level; string: row
    ID_THREAD_STATE = 6012,     // int: -1 begun, -2 ended, else a status field; string: its text
};
