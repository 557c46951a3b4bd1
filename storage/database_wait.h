#pragma once

namespace talven {

// The busy pointer over the whole application while a statement may wait on the database.
// Input that arrives meanwhile stays queued for the window, untouched, and the pointer comes
// back when the wait ends. No events are let through to show the pointer: the window system
// takes the pointer change at once, and a pump that held back only the input let the keyboard's
// modifier state run ahead of the queued keys, so an Alt+X typed during a save lost its Alt.
class DatabaseWait {
public:
    DatabaseWait();
    ~DatabaseWait();
    DatabaseWait(const DatabaseWait&) = delete;
    DatabaseWait& operator=(const DatabaseWait&) = delete;
};

} // namespace talven
