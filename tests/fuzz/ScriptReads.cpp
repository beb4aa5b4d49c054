/*
 * Replays a list of op bytes as typed reads on one buffer and mirrors each value into another, so
 * a fuzz input chooses the order of reads.
 */
#include "ScriptReads.h"

#include <stdexcept>

namespace fuzz {

std::size_t scriptReads(city::ByteBuffer& buffer, const std::vector<std::uint8_t>& ops,
                        city::ByteBuffer& echo) {
    // Starts at the current position, so bytes read earlier count: a buffer already at 2 gives 2
    // for empty ops.
    std::size_t consumed = buffer.position();
    for (std::uint8_t op : ops) {
        try {
            switch (op % 8) {
                case 0:
                    echo.WriteByte(buffer.ReadByte());
                    break;
                case 1:
                    echo.WriteShort(buffer.ReadShort());
                    break;
                case 2:
                    echo.WriteInt(buffer.ReadInt());
                    break;
                case 3:
                    echo.WriteLong(buffer.ReadLong());
                    break;
                case 4:
                    echo.WriteFloat(buffer.ReadFloat());
                    break;
                case 5:
                    echo.WriteDouble(buffer.ReadDouble());
                    break;
                case 6:
                    echo.WriteString(buffer.ReadString());
                    break;
                default:
                    echo.WriteBytes(buffer.ReadBytes());
                    break;
            }
        } catch (const std::out_of_range&) {
            // This break leaves the loop, as the throw already left the switch, and consumed keeps
            // the position from before the failed read.
            break;
        }
        consumed = buffer.position();
    }
    return consumed;
}

}  // namespace fuzz
