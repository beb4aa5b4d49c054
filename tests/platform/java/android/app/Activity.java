package android.app;

// Stand-in for the platform's activity base class: the shell's field is declared with this type.
public class Activity {}
