// Keeps the tool library non-empty while its commands are being written.
