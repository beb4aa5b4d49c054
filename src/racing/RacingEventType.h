#pragma once

namespace city {

// What a racing event is about; scripts receive the plain integer.
enum class RacingEventType : int {
    fixedUpdate = -1,
    collisionEnter = -2,
    triggerEnter = -3,
    fixUpdateExFunc = -4,
    collisionEnterExFunc = -5,
    triggerEnterExFunc = -6,
    handleAI = -7,
    update = -8,
    sudu = 0,
    huohua = 1,
    zhuangji = 2,
    licheng = 3,
    xueLiang = 4,
    jieshu = 5,
    jiazai = 6,
    zhuanghui = 7,
    jiansu = 8,
    daoju = 9,
    yidong = 10,
    xuetiao = 11,
};

}  // namespace city
