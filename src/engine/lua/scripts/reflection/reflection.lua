-- What the binding registry knows, for scripts that look before they call.
Reflection = {}

-- Every bound class name, in registration order.
function Reflection.Classes()
    return BindingRegistry.Classes()
end

-- True when Class has a member of that name (method, property or static).
function Reflection.HasMember(className, member)
    for _, name in ipairs(BindingRegistry.Members(className)) do
        if name == member then return true end
    end
    return false
end

function Reflection.Members(className)
    return BindingRegistry.Members(className)
end
