#pragma once

namespace talven {

// The busy pointer over the whole application while a statement may wait on the database.
// Input that arrives meanwhile stays queued for the window (the window system's events are
// let through only to show the pointer), and the pointer comes back when the wait ends.
class DatabaseWait {
public:
    DatabaseWait();
    ~DatabaseWait();
    DatabaseWait(const DatabaseWait&) = delete;
    DatabaseWait& operator=(const DatabaseWait&) = delete;
};

} // namespace talven
