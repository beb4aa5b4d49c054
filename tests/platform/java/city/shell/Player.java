package city.shell;

// Stand-in for the shell's player class, which holds the running activity.
public class Player {
    public static android.app.Activity currentActivity;
}
