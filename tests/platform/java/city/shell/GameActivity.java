package city.shell;

import java.util.ArrayList;
import java.util.List;

// Stand-in for the shell's activity: the channel fields and the members the
// runtime calls, each call written to a log the test reads back.
public class GameActivity extends android.app.Activity {
    public static int sChannel;
    public static String sAccountChannel;
    public static String sMoneyChannel;

    private static final List<String> calls = new ArrayList<>();
    private final String deviceId;
    private final int notchHeight;

    public GameActivity(String deviceId, int notchHeight) {
        this.deviceId = deviceId;
        this.notchHeight = notchHeight;
    }

    // Makes a new activity current with these facts and an empty call log.
    public static void install(int channel, String account, String money, String deviceId,
            int notchHeight) {
        sChannel = channel;
        sAccountChannel = account;
        sMoneyChannel = money;
        calls.clear();
        Player.currentActivity = new GameActivity(deviceId, notchHeight);
    }

    public static String callLog() {
        return String.join("|", calls);
    }

    public void doGameEvent(String event) {
        // The code point count shows whether characters beyond the BMP arrived whole.
        calls.add("doGameEvent(" + event + ")#" + event.codePointCount(0, event.length()));
    }

    public String GetDeveceUUID() {
        calls.add("GetDeveceUUID()");
        return deviceId;
    }

    public int GetNotchScreenHeight() {
        calls.add("GetNotchScreenHeight()");
        return notchHeight;
    }

    public void doRestart(int delay) {
        calls.add("doRestart(" + delay + ")");
        if (delay < 0) throw new IllegalArgumentException("negative delay");
    }
}
