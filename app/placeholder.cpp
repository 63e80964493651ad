// Keeps the application archive non-empty while its windows are being written.
