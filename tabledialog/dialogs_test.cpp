// The field, index and key-field dialogs on their own.
